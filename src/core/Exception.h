#pragma once

#include <stdexcept>
#include <string>

// Every failure Korvalo raises itself: a message in UTF-8 and the code address
// where it was raised, which the start-up failure box reports.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    const void* raisedAt() const { return raisedAt_; }

private:
    const void* raisedAt_;
};

// A deliberate silent abort: the error display drops it without a box.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};
