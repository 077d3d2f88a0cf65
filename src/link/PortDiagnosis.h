#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

class CSerial;

// Why a serial port could not be opened, said in one line a user can act on: the group that
// may open the device and how to join it, the program that holds it (or that another panel of
// this program has it), or that it is not there.

// The advice for a failed open of devicePath with the system's error number (errno); empty
// when the error says nothing a user can act on.
std::string PortOpenAdvice(const std::string& devicePath, int error);

// Why the RS-485 mode could not be set on devicePath (a network port has none), with the
// system's error number.
std::string Rs485Advice(const std::string& devicePath, int error);

// The advice for a port whose Open of devicePath failed: the RS-485 mode it could not take,
// else as above from the port's last error.
std::string PortOpenAdvice(const std::string& devicePath, const CSerial& port);

// The advice when the machine shows no serial port at all.
std::string NoPortsAdvice();

// The message with the advice as a line under it (the message alone when there is none).
std::string WithAdvice(const std::string& message, const std::string& advice);

// The process holding devicePath open or locked (from /proc/locks, else the open files under
// /proc), or nothing when none can be seen.
std::optional<pid_t> PortHolder(const std::string& devicePath);
