/*
 * Holds the application context. It opens the shared object store and refuses the start on
 * failure, takes ownership of the update manager, and keeps three properties whose setters signal
 * only on a real change.
 */
#include "app/AppContext.h"

#include "app/AutoUpdateManager.h"
#include "app/StartRefusal.h"
#include "platform/ModelContainer.h"
#include "shared/Config.h"

std::unique_ptr<ModelContainer> makeSharedModelContainer()
{
    QString error;
    auto container = ModelContainer::open(ModelContainer::defaultStorePath(), &error);
    // refuseStart receives the error text that the open call filled in.
    if (!container)
        refuseStart(QStringLiteral("Could not create ModelContainer"),
                    QStringLiteral("Tessarin could not open its settings store"), error);
    return container;
}

AppContext::AppContext(QObject* parent)
    : AppContext(makeSharedModelContainer(), nullptr, parent)
{
}

AppContext::AppContext(std::unique_ptr<ModelContainer> container, AutoUpdateManager* updateManager,
                       QObject* parent)
    : PaletteHost(parent),
      m_autoUpdateManager(updateManager ? updateManager : new AutoUpdateManager(this)),
      m_container(std::move(container)) {
    // A manager supplied by the caller is reparented too, so the context deletes it in either
    // case.
    m_autoUpdateManager->setParent(this);
}

AppContext::~AppContext()
{
    // Rows hold a pointer to the store; let them go before it closes.
    delete m_config.data();
    delete m_imageConfig.data();
}

void AppContext::setIsSelecting(bool value)
{
    // An unchanged value returns before the signal, so listeners see no spurious change.
    if (m_isSelecting == value)
        return;
    m_isSelecting = value;
    Q_EMIT isSelectingChanged();
}

void AppContext::setConfig(Config* value)
{
    if (m_config == value)
        return;
    m_config = value;
    Q_EMIT configChanged();
}

void AppContext::setImageConfig(ImageConfig* value)
{
    if (m_imageConfig == value)
        return;
    m_imageConfig = value;
    Q_EMIT imageConfigChanged();
}
