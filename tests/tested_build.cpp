#include "tested_build.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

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

// The tested build's commands/ folder: that of the build folder that
// LIFETIMES_TESTED_BUILD names where it is set and not empty, or else that of
// the build the tests were registered in.
std::string commandsFolder() {
    const char* tested = std::getenv("LIFETIMES_TESTED_BUILD");
    if (tested == nullptr || *tested == '\0') {
        return fromEnvironment("LIFETIMES_COMMANDS");
    }
    std::string folder = std::string(tested) + "/commands";
    if (*tested != '/' || !std::ifstream(folder + "/platform.txt")) {
        throw std::runtime_error(std::string("LIFETIMES_TESTED_BUILD=") + tested +
                                 " names no configured build folder by its full path");
    }
    return folder;
}

std::string commandFile(const std::string& name) { return commandsFolder() + "/" + name; }

const std::array<const char*, 6> knownChecks = {"terminal",          "write-calls",
                                                "file-size-limit",   "long-argument",
                                                "empty-environment", "non-blocking-output"};

bool isCheck(const std::string& name) {
    return std::find(knownChecks.begin(), knownChecks.end(), name) != knownChecks.end();
}

// What the tested build's platform.txt says: the line end, and each check
// the platform cannot answer, with why.
struct Platform {
    std::string lineEnd = "LF";
    std::map<std::string, std::string> untestable;
    bool sanitized = false;
};

Platform readPlatform() {
    const std::string path = commandFile("platform.txt");
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("the tested build has no " + path);
    }
    Platform platform;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string key;
        std::string name;
        std::string rest;
        words >> key >> name;
        std::getline(words >> std::ws, rest);
        if (key == "line-end") {
            platform.lineEnd = name;
        } else if (key == "untestable") {
            platform.untestable[name] = rest;
        } else if (key == "sanitized") {
            platform.sanitized = true;
        }
    }
    if (platform.lineEnd != "LF" && platform.lineEnd != "CRLF") {
        throw std::runtime_error(path + ": no such line end: " + platform.lineEnd);
    }
    for (const auto& entry : platform.untestable) {
        if (!isCheck(entry.first)) {
            throw std::runtime_error(path + ": no such check: " + entry.first);
        }
    }
    return platform;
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

std::optional<std::string> leftOut(const std::string& target) {
    const std::string path = commandFile("left-out.txt");
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("the tested build has no " + path);
    }
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(target + " ", 0) == 0) {
            return line.substr(target.size() + 1);
        }
    }
    return std::nullopt;
}

bool sanitized() { return readPlatform().sanitized; }

std::string lineEnd() { return readPlatform().lineEnd == "CRLF" ? "\r\n" : "\n"; }

std::optional<std::string> untestable(const std::vector<std::string>& checks) {
    const Platform platform = readPlatform();
    for (const std::string& check : checks) {
        if (!isCheck(check)) {
            throw std::logic_error("no such check: " + check);
        }
        const auto reason = platform.untestable.find(check);
        if (reason != platform.untestable.end()) {
            return check + ": " + reason->second;
        }
    }
    return std::nullopt;
}

std::string sourcePath(const std::string& path) {
    return fromEnvironment("LIFETIMES_SOURCE_DIR") + "/" + path;
}

std::string tool(const char* variable) { return fromEnvironment(variable, true); }

std::optional<std::string> missingTool(const char* variable, const std::string& name,
                                       const std::string& package) {
    const std::string path = tool(variable);
    const std::string install = " (Debian package " + package + ")";
    if (path.empty()) {
        return name + " was not found when the tests were configured" + install;
    }
    if (access(path.c_str(), X_OK) != 0) {
        return name + " is no longer at " + path + ", where configure found it" + install;
    }
    return std::nullopt;
}
