/*
 * Builds the JSON text of the updater's events and hands it to an outlet. The payload functions
 * only return strings and share no state; sending is a separate step that looks up the registered
 * context on each call. Keys leave in the order they are assigned, because ordered_json keeps
 * insertion order.
 */
#include "updater/update_events.h"

#include <nlohmann/json.hpp>

#include "updater/updater_context.h"

namespace pinnacove::updater {
namespace {
using nlohmann::ordered_json;

// An unknown length is written as an explicit null, so the key stays present; a known length of 0
// stays 0, since the optional is tested and not its value.
ordered_json Length(std::optional<std::uint64_t> length) {
    return length ? ordered_json(*length) : ordered_json(nullptr);
}

std::string WithData(const char* kind, ordered_json data) {
    ordered_json event = ordered_json::object();
    event["event"] = kind;
    event["data"] = std::move(data);
    // dump() throws on text that is not valid UTF-8, so messages put into `data` must be UTF-8.
    return event.dump();
}

}  // namespace

std::string UpdateAvailablePayload(const std::string& version, const std::optional<std::string>& body) {
    ordered_json payload = ordered_json::object();
    payload["body"] = body ? ordered_json(*body) : ordered_json(nullptr);
    payload["version"] = version;
    return payload.dump();
}

std::string StartedPayload(std::optional<std::uint64_t> contentLength) {
    ordered_json data = ordered_json::object();
    data["content_length"] = Length(contentLength);
    return WithData("started", std::move(data));
}

std::string ProgressPayload(std::uint64_t chunkLength, std::uint64_t downloadedLength,
                            std::optional<std::uint64_t> contentLength) {
    ordered_json data = ordered_json::object();
    data["chunk_length"] = chunkLength;
    data["downloaded_length"] = downloadedLength;
    data["content_length"] = Length(contentLength);
    return WithData("progress", std::move(data));
}

std::string KindOnlyPayload(const char* kind) {
    ordered_json event = ordered_json::object();
    event["event"] = kind;
    return event.dump();
}

std::string ErrorPayload(const std::string& message) {
    ordered_json data = ordered_json::object();
    data["message"] = message;
    return WithData("error", std::move(data));
}

// One outlet gets the event, not both: a registered context with a non-empty sink takes it,
// otherwise the framework's emitter does.
void EmitUpdaterEvent(const framework::AppHandle& app, const char* event, const std::string& payload) {
    const auto context = app.States().Shared<UpdaterContext>();
    if (context && context->emit) {
        context->emit(event, payload);
    } else {
        app.Emit(event, payload);
    }
}

void EmitProgress(const framework::AppHandle& app, const std::string& payload) {
    EmitUpdaterEvent(app, kUpdaterProgressEvent, payload);
}

}  // namespace pinnacove::updater
