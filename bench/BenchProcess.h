// Runs a peer or sonalyx-cli as a whole process, its output discarded.
#pragma once

#include <string>
#include <vector>

// Its wall time in seconds, or a negative value when it failed or could not start.
double RunQuietly(std::vector<std::string> args);
