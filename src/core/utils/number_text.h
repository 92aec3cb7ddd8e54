#pragma once

#include <QString>

namespace kestrevan {

// A real as views show it without an explicit format: the shortest text that reads back as the
// same number, always with a fraction part in plain notation ("600.0", "7.25", "0.000001"), and
// with an exponent from 1e21 up and below 1e-6 ("1e+21", "1e-7"). Not finite: "NaN",
// "Infinity", "-Infinity". JsonDecimal::shortest is the JSON form, which never uses an exponent
// below 1e-6.
QString realText(double value);

} // namespace kestrevan
