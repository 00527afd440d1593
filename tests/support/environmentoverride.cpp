/*
 * Saves the variable's old value before overwriting it and puts it back on destruction, so nested
 * overrides must end in reverse order.
 */
#include "support/environmentoverride.h"

namespace quillora::test {

EnvironmentOverride::EnvironmentOverride(const char *name, const QByteArray &value) : m_name(name)
{
    if (qEnvironmentVariableIsSet(name))
        m_previous = qgetenv(name);
    qputenv(name, value);
}

EnvironmentOverride::~EnvironmentOverride()
{
    if (m_previous)
        qputenv(m_name, *m_previous);
    else
        qunsetenv(m_name);
}

} // namespace quillora::test
