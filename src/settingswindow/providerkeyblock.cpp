#include "settingswindow/providerkeyblock.h"

#include "settingswindow/providerkeysmodel.h"

namespace quillora {

ProviderKeyBlock::ProviderKeyBlock(ProviderKeyBlockSpec spec, ProviderKeysModel &model)
    : QObject(&model), m_spec(std::move(spec)), m_model(model)
{
    connect(this, &ProviderKeyBlock::fieldTextChanged, this, &ProviderKeyBlock::stateChanged);
    connect(this, &ProviderKeyBlock::isStoredChanged, this, &ProviderKeyBlock::stateChanged);
}

void ProviderKeyBlock::setFieldText(const QString &text)
{
    if (text == m_fieldText)
        return;
    m_fieldText = text;
    emit fieldTextChanged();
}

void ProviderKeyBlock::setStored(bool stored)
{
    if (stored == m_isStored)
        return;
    m_isStored = stored;
    emit isStoredChanged();
}

QString ProviderKeyBlock::saveLabel() const { return isStored() ? QStringLiteral("Update") : QStringLiteral("Save"); }

void ProviderKeyBlock::save()
{
    if (canSave())
        m_model.saveKey(*this);
}

void ProviderKeyBlock::clear()
{
    if (canClear())
        m_model.removeKey(*this);
}

void ProviderKeyBlock::callStarted()
{
    if (m_runningCalls++ == 0)
        emit stateChanged();
}

void ProviderKeyBlock::callEnded()
{
    if (--m_runningCalls == 0)
        emit stateChanged();
}

} // namespace quillora
