#pragma once

#include <QByteArray>

#include <optional>

namespace quillora::test {

// Sets one environment variable of this process while it lives, then puts back what
// was there before, or unsets it when it was not set.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char *name, const QByteArray &value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace quillora::test
