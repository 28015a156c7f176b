#pragma once

#include "Measure.h"

#include <string>
#include <vector>

// One contender's run in a process of its own: the parent starts the program
// again with these arguments and reads the sample from its standard output.
struct ChildRun {
    std::string contender;
    std::string source;
    // Rows of the table read, or tables of the catalogue listed.
    size_t size = 0;
    std::string dataFolder;
    bool longValues = false;
    bool remarks = false;
    bool noteAsText = false;

    std::vector<std::string> arguments() const;
};

// Whether the program was started as a child; runs it and prints the sample.
bool isChildRun(int argc, char** argv);
int runChild(int argc, char** argv);

// Starts a child run of this program and waits for its sample; throws when
// the child fails.
Sample spawnChild(const ChildRun& run);
