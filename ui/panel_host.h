#pragma once

// What a group of the panel may ask of the window it sits in: the world, the
// drawing, the dialogs, and the few window-wide actions the groups share. A
// group reaches another group only through that group's own public functions.

#include <functional>

class QWidget;

namespace swarm {

struct World;
class Dialogs;
class FormDrawer;

class PanelHost {
public:
    virtual World& world() = 0;
    virtual FormDrawer& drawer() = 0;
    virtual Dialogs& dialogs() = 0;
    /// The window, as the parent of the dialogs a group opens.
    virtual QWidget* Window() = 0;
    virtual bool Closing() const = 0;
    /// Paints the whole world afresh.
    virtual void Redraw() = 0;
    /// Lets the window handle what is waiting; false once it is closing.
    virtual bool DispatchEvents() = 0;
    /// Makes the obstacle shapes over the display show the world's obstacles.
    virtual void ShowObstacles() = 0;

protected:
    ~PanelHost() = default;
};

/// A control's handler slot that calls the group's member handler.
template <class Group>
std::function<void()> GroupHandler(Group* group, void (Group::*handler)()) {
    return [group, handler] { (group->*handler)(); };
}

}  // namespace swarm
