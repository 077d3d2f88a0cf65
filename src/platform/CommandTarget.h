#pragma once

// A window that handles menu and accelerator commands by number (57601 "&Open...", ...).
// The main frame offers each command to the active child's view first.
class ICommandTarget
{
public:
    virtual ~ICommandTarget() = default;
    // True when the command was handled.
    virtual bool OnCommand(int commandId) = 0;
    // Whether the command's menu entry is offered now.
    virtual bool IsCommandEnabled(int commandId) const
    {
        (void)commandId;
        return true;
    }
};
