#pragma once
// Helpers shared by the record tests: read a record and get its error text, or read it and
// fail the test with the error when it does not read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "records/json_reader.h"
#include "records/json_writer.h"

namespace pinnacove::records::testing {

using nlohmann::json;

// The error of reading `text`, or "<read>" when it read.
template <class T>
std::string TextError(std::string_view text) {
    auto read = ReadFromText<T>(text);
    return read ? std::string("<read>") : read.error();
}

template <class T>
std::string ValueError(const json& value) {
    auto read = ReadFromValue<T>(value);
    return read ? std::string("<read>") : read.error();
}

template <class T>
T MustReadText(std::string_view text) {
    auto read = ReadFromText<T>(text);
    EXPECT_TRUE(read.ok()) << text << " -> " << (read ? "" : read.error());
    return read ? std::move(read).value() : T{};
}

template <class T>
T MustReadValue(const json& value) {
    auto read = ReadFromValue<T>(value);
    EXPECT_TRUE(read.ok()) << value.dump() << " -> " << (read ? "" : read.error());
    return read ? std::move(read).value() : T{};
}

}  // namespace pinnacove::records::testing
