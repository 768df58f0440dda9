#pragma once

#include "capture/Recorder.h"
#include "support/TimeScale.h"

#include <chrono>
#include <future>
#include <optional>

namespace tessary::fixture {

// Finishes the recorder's recording and waits for its completion on the writer thread.
// Nothing when the completion does not arrive within `timeout`.
inline std::optional<Result<Recorder::Finished, RecorderError>> finishRecording(
    Recorder& recorder, std::chrono::seconds timeout = std::chrono::seconds(30)) {
    auto done = std::make_shared<std::promise<Result<Recorder::Finished, RecorderError>>>();
    auto outcome = done->get_future();
    recorder.finish([done](Result<Recorder::Finished, RecorderError> result) { done->set_value(std::move(result)); });
    if (outcome.wait_for(test::scaled(std::chrono::milliseconds(timeout))) != std::future_status::ready) return std::nullopt;
    return outcome.get();
}

}  // namespace tessary::fixture
