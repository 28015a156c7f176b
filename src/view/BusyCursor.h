#pragma once

// The busy cursor of a command: the hourglass from construction until the
// guard goes out of scope, however the command ends. The guard lives inside
// the handler, so a failure's error box comes up over the normal cursor.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
