#pragma once

namespace veil::platform {

// The busy cursor of the whole application for as long as the object lives. It goes on every way
// out of the work, an error included, so a failed command never leaves the hourglass behind.
class BusyCursor {
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace veil::platform
