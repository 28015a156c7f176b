#pragma once

#include <QString>

#include <exception>

// Appends "." when the text is not empty and its last character's code is
// greater than that of "." itself: "Not found" gains one, "Failed (42)" not.
QString withFullStop(const QString& text);

// The application-wide error display for a failure that escaped an event
// handler: ends any mouse capture, drops EAbort silently, otherwise shows the
// message in one modal error box captioned with the application title.
void displayError(std::exception_ptr failure);
