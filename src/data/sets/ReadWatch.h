#pragma once

// Watches a read of rows the user asked for (to the end, or to a row far
// on), which may take long: told when it starts and ends, and asked after
// each block whether to go on, so that the window can stay responsive and
// the user can stop it.
class ReadWatch {
public:
    virtual ~ReadWatch() = default;
    virtual void started() = 0;
    // False stops the read where it is: the user asked for that.
    virtual bool goOn() = 0;
    virtual void ended() = 0;
};
