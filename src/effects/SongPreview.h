#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace tessary {

class SoundOutput;
class SoundReader;

// Plays one song once from its start on the default sound output, for the music pane's
// preview. Decodes on the main thread a little at a time, from a timer that keeps the output's
// buffer full; at the end of the song it simply stops feeding.
// Main thread only (the thread that calls start()).
class SongPreview : public QObject {
    Q_OBJECT
public:
    explicit SongPreview(QObject* parent = nullptr);
    ~SongPreview() override;

    // Opens the song and the output and starts playing. Fails (and plays nothing) when the
    // file is not a readable sound file or no output is available.
    Status<MediaError> start(const QString& path);
    void stop();
    bool isPlaying() const;

private:
    void feed();

    std::unique_ptr<SoundReader> m_reader;
    std::unique_ptr<SoundOutput> m_output;
    std::vector<std::uint8_t> m_pending;  // decoded bytes the output has not taken yet
    std::size_t m_offset = 0;
    bool m_ended = false;
    QTimer m_timer;
};

}  // namespace tessary
