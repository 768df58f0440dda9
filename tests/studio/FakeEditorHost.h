/*
 * Notes what the studio asks of its editor and lets a test hold an export open. exportEdit sets
 * progress to 0 and keeps the callback; the test may then move progress itself, until finishExport
 * clears it and calls the callback with an error or with none.
 */
#pragma once

#include "studio/EditorHost.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tessary::test {

// The editor as the studio sees it: opens, closes and exports are noted; an export runs until
// the test answers it.
class FakeEditorHost final : public EditorHost {
public:
    std::vector<QString> opened;
    int closes = 0;
    std::optional<double> progress;
    std::vector<std::pair<ExportRequest, QString>> exports;
    std::vector<OutputSettings::Codec> codecs;
    int optionSaves = 0;
    ExportDone pending;
    PicturesChanged picturesChanged;

    void open(const QString& path) override { opened.push_back(path); }
    void close() override { ++closes; }
    void setPicturesChanged(PicturesChanged changed) override { picturesChanged = std::move(changed); }
    std::optional<double> exportProgress() const override { return progress; }
    void saveOptions(const ExportRequest&) override { ++optionSaves; }
    void exportEdit(const ExportRequest& request, OutputSettings::Codec codec, const QString& path, ExportDone done) override {
        progress = 0;
        exports.emplace_back(request, path);
        codecs.push_back(codec);
        pending = std::move(done);
    }
    // Needs an export under way, as calling an empty callback throws. Progress and pending are
    // cleared before the call, so a callback that starts another export keeps the new one's state.
    void finishExport(std::optional<QString> error = std::nullopt) {
        progress.reset();
        auto done = std::move(pending);
        pending = nullptr;
        done(std::move(error));
    }
};

}  // namespace tessary::test
