#include "tested_build.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The value of a variable that ctest sets for every test; `orEmpty` where the
// empty value is one it may have.
std::string fromEnvironment(const char* variable, bool orEmpty = false) {
    const char* value = std::getenv(variable);
    if (value == nullptr || (*value == '\0' && !orEmpty)) {
        throw std::runtime_error(std::string(variable) +
                                 " is not set: run the tests through ctest, which sets it");
    }
    return value;
}

std::string commandFile(const std::string& name) {
    return fromEnvironment("LIFETIMES_COMMANDS") + "/" + name;
}

const std::array<const char*, 6> checks = {"terminal",          "write-calls",
                                           "file-size-limit",   "long-argument",
                                           "empty-environment", "non-blocking-output"};

bool isCheck(const std::string& name) {
    return std::find(checks.begin(), checks.end(), name) != checks.end();
}

// The value of the line of platform.txt that starts with `key` and then
// `name`, if there is one.
std::optional<std::string> platformEntry(const std::string& key, const std::string& name) {
    const std::string path = commandFile("platform.txt");
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("the tested build has no " + path);
    }
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        std::string second;
        words >> first >> second;
        if (first == "untestable" && !isCheck(second)) {
            throw std::runtime_error(path + " names an unknown check: " + second);
        }
        if (first == key && (name.empty() || second == name)) {
            std::string rest;
            std::getline(words >> std::ws, rest);
            return name.empty() ? second : rest;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> commandOf(const std::string& target) {
    const std::string path = commandFile(target);
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("the tested build has no " + path);
    }
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word);) {
        words.push_back(word);
    }
    return words;
}

bool hasCommand(const std::string& target) {
    return static_cast<bool>(std::ifstream(commandFile(target)));
}

std::string lineEnd() {
    const std::string end = platformEntry("line-end", "").value_or("LF");
    if (end != "LF" && end != "CRLF") {
        throw std::runtime_error("unknown line end in platform.txt: " + end);
    }
    return end == "CRLF" ? "\r\n" : "\n";
}

std::optional<std::string> untestable(const std::vector<std::string>& checks) {
    for (const std::string& check : checks) {
        if (!isCheck(check)) {
            throw std::logic_error("no such check: " + check);
        }
        if (const auto reason = platformEntry("untestable", check)) {
            return check + ": " + *reason;
        }
    }
    return std::nullopt;
}

std::string sourcePath(const std::string& path) {
    return fromEnvironment("LIFETIMES_SOURCE_DIR") + "/" + path;
}

std::string tool(const char* variable) { return fromEnvironment(variable, true); }
