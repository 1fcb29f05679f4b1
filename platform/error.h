#pragma once

#include <stdexcept>
#include <string>

namespace veil::platform {

// The system's error type. Its message is meant for the user as it stands; the error box adds the
// closing period ("Unable to write to /opt/veilmark/settings.ini").
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace veil::platform
