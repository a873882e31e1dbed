// Helpers shared by the stand-in host's tests: temp folders, files, the object model with an
// in-memory trace, and a raw protocol client for the real process.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "host/wire.h"
#include "standin/object_model.h"
#include "standin/scenario.h"
#include "standin/trace.h"
#include "support/in_memory_host.h"
#include "support/temp_files.h"

namespace quendal::standin::testing {

namespace fs = std::filesystem;
using host::wire::Value;

// Dispatch flags as a client sends them: one kind alone, or method|get as the program sends a
// read or a method call.
namespace flags {
inline constexpr host::InvokeFlags kGet{host::InvokeFlags::kGet};
inline constexpr host::InvokeFlags kPut{host::InvokeFlags::kPut};
inline constexpr host::InvokeFlags kCall{host::InvokeFlags::kMethod};
inline constexpr host::InvokeFlags kReadOrCall = host::kReadOrCall;
}  // namespace flags

using TempDir = quendal::testing::TempFolder;
using quendal::testing::ReadFile;
using quendal::testing::SampleProperties;
using quendal::testing::WriteFile;

// The names in a folder, sorted.
inline std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline Scenario MustParse(const nlohmann::json& json) {
  Scenario s;
  std::string error;
  EXPECT_TRUE(ParseScenario(json.dump(), s, error)) << error;
  return s;
}

// The object model of a scenario with its trace kept in memory.
class ModelFixture : public quendal::testing::InMemoryHost {
 public:
  explicit ModelFixture(const nlohmann::json& scenario) : ModelFixture(MustParse(scenario)) {}
  explicit ModelFixture(Scenario scenario) : InMemoryHost(std::move(scenario), "2024-05-01T12:00:00") {}

  // Shorthands that fail the test when the host refuses.
  ObjectId Connect() {
    Reply r = model().ConnectApplication("{DED89DB0-45B6-11CE-B307-0800363A1E02}");
    EXPECT_EQ(r.error, host::kOk);
    return r.value.object;
  }
  ObjectId GetObject(ObjectId object, DispId member, std::vector<Value> args = {}) {
    Reply r = model().Invoke(object, member, flags::kReadOrCall, args);
    EXPECT_EQ(r.error, host::kOk) << "get " << member;
    EXPECT_EQ(r.value.type, host::ValueType::kObject);
    return r.value.object;
  }
  Reply Get(ObjectId object, DispId member, std::vector<Value> args = {}) {
    return model().Invoke(object, member, flags::kReadOrCall, args);
  }
  Reply Put(ObjectId object, DispId member, Value value) {
    std::vector<Value> args{std::move(value)};
    return model().Invoke(object, member, flags::kPut, args);
  }
  Reply Call(ObjectId object, DispId member, std::vector<Value> args) {
    return model().Invoke(object, member, flags::kCall, args);
  }
  ObjectId ActiveDocument() { return GetObject(Connect(), 2); }
  ObjectId ActiveView() {
    return GetObject(GetObject(GetObject(ActiveDocument(), 48), 0, {Value::I2(1)}), 4);
  }
};

inline Value TextByRef(std::string s) {
  Value v = Value::Text(std::move(s));
  v.byRef = true;
  return v;
}

}  // namespace quendal::standin::testing
