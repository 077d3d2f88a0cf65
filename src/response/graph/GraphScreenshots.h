#pragma once
#include <QString>

// Renders the response graph in each of its four modes, with a fixed set of channel settings,
// to PNG files in `dir` ("graph_overview.png", "graph_input_eq.png", "graph_output_eq.png",
// "graph_crossover.png"). Works offscreen. Returns the number of files that could not be
// written.
int WriteGraphScreenshots(const QString& dir);
