#include "ui/editor/PanePreference.h"

#include "platform/settings/Settings.h"

#include <QQmlEngine>

namespace tessary {

namespace {
constexpr std::string_view kKey = "editorPane";
}

PanePreference& PanePreference::shared()
{
    static PanePreference* instance = [] {
        auto* p = new PanePreference;
        p->m_last = p->pane();
        return p;
    }();
    return *instance;
}

PanePreference* PanePreference::create(QQmlEngine*, QJSEngine*)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

QString PanePreference::pane() const
{
    return QString::fromStdString(Settings::standard().string(kKey).value_or("clip"));
}

void PanePreference::setPane(const QString& pane)
{
    if (pane != this->pane())
        Settings::standard().setString(kKey, pane.toStdString());
    reload();
}

void PanePreference::reload()
{
    const QString now = pane();
    if (now == m_last)
        return;
    m_last = now;
    emit paneChanged();
}

} // namespace tessary

#include "moc_PanePreference.cpp"
