#pragma once
// Shortest round-trip texts of a double, in the writer's form and in the form of messages.
#include <string>

namespace qm::json {

// The writer's form: "1.0", "0.001", "1e20", "1.5e-7"; an integral value keeps ".0".
void append_shortest(std::string& out, double value);

// The plain decimal form of messages, never with an exponent: "100000000000000000000.0", "0.00000015".
std::string plain_decimal(double value);

}  // namespace qm::json
