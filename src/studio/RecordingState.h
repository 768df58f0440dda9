#pragma once

namespace tessary {

// Where the studio's recording stands. Equal only for the same phase with the same payload.
struct RecordingState {
    enum class Phase {
        idle,       // nothing recorded, nothing pending
        countdown,  // counting down before a recording; `count` is the number shown (3, 2, 1)
        recording,  // recording; `since` is the time the shown length counts from
        finishing,  // the recording is being finished or discarded
    };
    Phase phase = Phase::idle;
    int count = 0;     // countdown only
    double since = 0;  // recording only: monotonic seconds (StudioScheduler::now()), moved
                       // forward by every pause so the shown length leaves pauses out

    static RecordingState idle() { return {}; }
    static RecordingState countdown(int n) { return {Phase::countdown, n, 0}; }
    static RecordingState recording(double since) { return {Phase::recording, 0, since}; }
    static RecordingState finishing() { return {Phase::finishing, 0, 0}; }

    bool isIdle() const { return phase == Phase::idle; }
    friend bool operator==(const RecordingState&, const RecordingState&) = default;
};

}  // namespace tessary
