#pragma once
#include "link/SerialWnd.h"

// The link session's port: its events go to the panel that owns the session.
class CCommandPort : public CSerialWnd
{
public:
    long Open(const std::string& path, IMessageTarget* panel, unsigned message = 0,
              intptr_t lParam = 0, unsigned inQueue = 0, unsigned outQueue = 0) override;
};
