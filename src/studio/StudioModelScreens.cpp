// The displays, applications and windows offered for screen recording, and their pictures.
#include "studio/StudioModel.h"

#include "studio/StudioLog.h"

#include <unistd.h>

#include <algorithm>

namespace tessary {

void StudioModel::refreshScreenSources() {
    loadScreenSources([] {});
}

void StudioModel::chooseScreenAgain() {
    chooseScreenAgain([] {});
}

void StudioModel::chooseScreenAgain(std::function<void()> done) {
    m_engine.chooseScreenAgain([this, alive = m_alive, done = std::move(done)]() mutable {
        if (!*alive) return;
        setScreenError(std::nullopt);
        // The stream went with the old choice: it starts again on the new one (which may have
        // kept its identifier).
        loadScreenSources([this, alive, done = std::move(done)] {
            if (!*alive) return;
            updateScreenCapture();
            done();
        });
    });
}

void StudioModel::loadScreenAbilities() {
    m_engine.screenAbilities([this, alive = m_alive](ScreenCaptureAbilities abilities) {
        if (!*alive || abilities == m_screenAbilities) return;
        m_screenAbilities = abilities;
        emit screenAbilitiesChanged();
    });
}

void StudioModel::listScreenContent(std::function<void(Result<ShareableContent, DeviceError>)> done) {
    // One queue answers both, in order: the abilities land first.
    loadScreenAbilities();
    m_engine.screenContent([alive = m_alive, done = std::move(done)](Result<ShareableContent, DeviceError> content) {
        if (*alive) done(std::move(content));
    });
}

void StudioModel::takeScreenPicture(const ContentFilter& filter, int width, int height,
                                    std::function<void(Result<QImage, DeviceError>)> done) {
    m_engine.screenPicture(filter, width, height,
                           [alive = m_alive, done = std::move(done)](Result<QImage, DeviceError> picture) {
                               if (*alive) done(std::move(picture));
                           });
}

void StudioModel::loadScreenSources(std::function<void()> done) {
    loadScreenAbilities();
    m_engine.screenContent([this, alive = m_alive, done = std::move(done)](Result<ShareableContent, DeviceError> content) {
        if (!*alive) return;
        if (!content) {
            const DeviceError& error = content.error();
            qCInfo(logStudio) << "screen content unavailable:" << QString::fromStdString(error.message())
                              << QString::fromStdString(error.detail);
            // Only a refused permission is the permission's card; a refused picker, a missing
            // sharing service or a failing back-end say what happened, and a stream that runs
            // from an earlier choice goes on. A back-end that failed leaves no choice to list:
            // choosing again tries once more.
            if (error.code == DeviceErrorCode::accessDenied) {
                setAccess(m_screenAccess, AccessState::denied);
            } else {
                if (error.code == DeviceErrorCode::sharingFailed) applySources(ScreenSources{});
                m_screenListingFailed = true;
                setScreenError(error);
            }
            done();
            return;
        }
        if (m_screenListingFailed) setScreenError(std::nullopt);
        setAccess(m_screenAccess, AccessState::granted);
        const std::optional<std::string> own = content->currentProcessApplication
                                                   ? std::optional(content->currentProcessApplication->bundleIdentifier)
                                                   : std::nullopt;
        // A source the desktop's picker chose carries its title; X11 displays are named by
        // the screens Qt reports.
        const bool picked = m_screenAbilities.choosesInPicker;
        // A display the picker chose lies where its screen does, also when the portal gave
        // only its size: an area drawn on it is recorded from its own pixels.
        ScreenSources::place(content->displays, picked);
        ScreenSources sources = ScreenSources::build(*content, own, [picked](const ShareableDisplay& d) {
            return picked ? QString::fromStdString(d.name) : ScreenSources::displayName(d);
        });
        // Our floating panels come and go (the HUD shows only once recording starts, when no
        // window of ours may be on screen to be listed): keep every window of this process out
        // by its process id, listed or not.
        const int self = int(getpid());
        if (std::none_of(sources.ownApps.begin(), sources.ownApps.end(),
                         [self](const ShareableApplication& app) { return app.processID == self; }))
            sources.ownApps.push_back(ShareableApplication{self, own.value_or(std::string()), own.value_or(std::string())});
        std::vector<ShareableDisplay> displays = sources.displayOrder;
        applySources(std::move(sources));
        loadThumbnails(std::move(displays), 0, done);
    });
}

void StudioModel::applySources(ScreenSources sources) {
    const bool optionsChanged = sources.options != m_sources.options;
    m_sources = std::move(sources);
    if (optionsChanged) emit screenOptionsChanged();
    // Keep the selection valid: an area keeps its display, an offered source stays, anything
    // else moves to the first option.
    if (m_screenID && m_screenID->startsWith(u'r') && m_screenArea) return;
    if (m_screenID)
        for (const ScreenOption& o : m_sources.options)
            if (o.id == *m_screenID) return;
    setScreenID(m_sources.options.empty() ? std::nullopt : std::optional(m_sources.options.front().id));
}

void StudioModel::loadThumbnails(std::vector<ShareableDisplay> displays, std::size_t next, std::function<void()> done) {
    if (next >= displays.size()) {
        done();
        return;
    }
    const ShareableDisplay display = displays[next];
    const auto [width, height] = ScreenSources::thumbnailSize(display);
    m_engine.screenPicture(ContentFilter::display(display, m_sources.ownApps), width, height,
                           [this, alive = m_alive, displays = std::move(displays), next, done = std::move(done),
                            id = QStringLiteral("d%1").arg(display.displayID)](Result<QImage, DeviceError> picture) mutable {
                               if (!*alive) return;
                               if (picture) {
                                   m_screenThumbnails[id] = std::move(*picture);
                                   emit screenThumbnailsChanged();
                               }
                               loadThumbnails(std::move(displays), next + 1, std::move(done));
                           });
}

QImage StudioModel::screenThumbnail(const QString& id) const {
    auto it = m_screenThumbnails.find(id);
    return it == m_screenThumbnails.end() ? QImage() : it->second;
}

void StudioModel::setScreenID(std::optional<QString> id) {
    const bool changed = id != m_screenID;
    m_screenID = std::move(id);
    emit screenIDChanged();
    if (changed) updateScreenCapture();
}

}  // namespace tessary
