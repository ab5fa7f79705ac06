#pragma once
// Server-sent-event framing shared by both model stream readers: a byte-level cutter that
// splits a body arriving in arbitrary chunks into frames at the earlier of "\n\n" and
// "\r\n\r\n", a strict UTF-8 check per frame, and the field lines of one frame. What the
// fields mean belongs to each reader.
#include <cstddef>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pinnacove::ai {

class SseFrameCutter {
public:
    // Nothing well-formed comes near it; without a bound a hostile endpoint could make one
    // frame as large as memory.
    static constexpr std::size_t kMaxFrameBytes = 16u * 1024 * 1024;

    void Append(std::string_view bytes);

    enum class Status { kFrame, kNeedMore, kTooLarge };
    // Cuts the next complete frame into `frame` (without its separator).
    Status Next(std::string& frame);

    // What is left after the body ended, taken as one last frame even without a blank line.
    bool HasRest() const { return m_start < m_buffer.size(); }
    std::string TakeRest();

private:
    std::string m_buffer;
    std::size_t m_start = 0;  // bytes before it were cut already
    std::size_t m_scan = 0;   // where the search for a separator resumes
};

// The description of the first invalid UTF-8 sequence, or nothing when `bytes` is valid.
std::optional<std::string> Utf8Problem(std::string_view bytes);

// The fields of one frame. An "event:" line sets the name (trimmed; an empty one still
// counts as given), "data:" lines are joined with "\n"; comments and other fields are skipped.
struct SseFields {
    std::optional<std::string> eventName;
    std::optional<std::string> data;  // absent when the frame had no data line
};
SseFields ReadSseFields(std::string_view frame);

// True when the data is the stream's "[DONE]" marker (surrounding white space allowed).
bool IsDoneMarker(std::string_view data);

// The value at `path` (member names, each step through an object), or null when a step is
// missing or not an object.
const nlohmann::json* ValueAt(const nlohmann::json& value, std::initializer_list<std::string_view> path);

// A provider's error message inside a stream event: the first of "/error/message",
// "/response/error/message" and "message" that exists decides; only a string is a message.
std::optional<std::string> ProviderErrorMessage(const nlohmann::json& value);

// One frame's data read as a JSON document; the error is the reader's description.
struct FrameJson {
    nlohmann::json value;
    std::string error;  // empty when it read
};
FrameJson ReadFrameJson(std::string_view data);

// The event type: the frame's event name when it gave one, else the value's string "type".
std::string EventType(const SseFields& fields, const nlohmann::json& value);

// The description of a frame that passed the bound.
std::string FrameTooLargeText();

// A model's whole streamed text (the answer, and for the agents their reasoning as well) past
// this ends the reading: each byte of it is held and forwarded, and no useful answer is this
// long.
inline constexpr std::size_t kMaxStreamedTextBytes = 16u * 1024 * 1024;

}  // namespace pinnacove::ai
