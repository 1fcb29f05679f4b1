#pragma once

#include <stdexcept>
#include <string>

namespace veil::engine {

// The one error type of the engine. Its message is meant for the user: it names the file and
// the reason ("Unable to open /site/a.htm: Permission denied").
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace veil::engine
