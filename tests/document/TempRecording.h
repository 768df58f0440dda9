#pragma once

#include "platform/files/Files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

// A recordings folder in a fresh temporary directory and the path of a movie in it. The movie
// itself is not needed by the stores, which only read and write files beside it.
struct TempRecording {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip 1.mp4"));

    QString sidecar(std::string_view suffix) const { return tessary::files::sidecarPath(movie, suffix); }

    void writeSidecar(std::string_view suffix, const QByteArray& bytes) const {
        ASSERT_TRUE(tessary::files::ensureFolder(tessary::files::sidecarFolder(movie)));
        QFile f(sidecar(suffix));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readSidecar(std::string_view suffix) const {
        QFile f(sidecar(suffix));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
