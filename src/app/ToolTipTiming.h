#pragma once

class QApplication;

// Application-wide tooltip timing: a tooltip shows once the mouse has rested
// 500 ms on its control and hides again after 2500 ms.
namespace ToolTipTiming {

constexpr int showDelay = 500;
constexpr int hideDelay = 2500;

void install(QApplication& application);

} // namespace ToolTipTiming
