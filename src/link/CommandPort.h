#pragma once
#include "link/SerialWnd.h"

// The link session's port: its events go to the panel that owns the session.
class CCommandPort : public CSerialWnd
{
public:
    // Ends the listener before this object stops being a CCommandPort: the listener calls
    // virtual functions of the port until it has ended.
    ~CCommandPort() override;
    long Open(const std::string& path, IMessageTarget* panel, unsigned message = 0,
              intptr_t lParam = 0, unsigned inQueue = 0, unsigned outQueue = 0) override;
};
