#pragma once

#include <stdexcept>
#include <string>

// Every failure Korvalo raises itself: a message in UTF-8 and the code address
// where it was raised, which the start-up failure box reports.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    const void* raisedAt() const { return raisedAt_; }

protected:
    // For a derived class: its constructor, kept out of line, passes its own
    // return address, which lies in the code that raised the failure. The
    // base's return address would lie in that constructor, the same for
    // every place that raises it.
    Exception(const std::string& message, const void* raisedAt);

private:
    const void* raisedAt_;
};

// A deliberate silent abort: the error display drops it without a box.
class EAbort : public Exception {
public:
    EAbort();
};
