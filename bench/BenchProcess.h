// Runs a peer or sonalyx-cli as a whole process, its output discarded.
#pragma once

#include <string>
#include <vector>

// Its wall time in seconds, or a negative value when it failed or could not start.
double RunQuietly(std::vector<std::string> args);

// Runs a shell command line (a peer's script) that prints its own timing in seconds
// first; that timing, or a negative value when it failed.
double PeerSeconds(const std::string& commandLine);
