#pragma once

class QWidget;

// The control after (or before) this one in its window's tab order that Tab
// would give the focus to, skipping this control's own parts; null when
// there is none.
QWidget* tabNeighbour(QWidget& from, bool forward);
