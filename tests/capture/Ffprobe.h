#pragma once

#include "platform/json/Json.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessary::probe {

// Runs ffprobe on a file and returns its JSON report (format, streams; optionally packets),
// or nothing when ffprobe cannot read the file.
inline std::optional<Json> ffprobe(const QString& path, const QStringList& extra = {}) {
    QProcess p;
    QStringList args{"-v", "error", "-print_format", "json", "-show_format", "-show_streams"};
    args << extra << path;
    p.start(QStringLiteral("ffprobe"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    auto parsed = Json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

// The streams of one kind ("video", "audio") in file order.
inline std::vector<Json> streamsOf(const Json& report, const std::string& kind) {
    std::vector<Json> out;
    for (const auto& s : report.value("streams", Json::array()))
        if (s.value("codec_type", "") == kind) out.push_back(s);
    return out;
}

} // namespace tessary::probe
