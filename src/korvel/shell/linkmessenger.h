#pragma once

#include "shared/seriallink.h"

// The link's messages as Korvel's numbered message boxes. A missing reply whose request could
// not even open the port says why, after the message, as a paragraph of its own.
class KorvelLinkMessenger : public LinkMessenger {
public:
    explicit KorvelLinkMessenger(const SerialPortService* port = nullptr) : m_port(port) {}
    void showLinkMessage(int code) override;

private:
    const SerialPortService* m_port;
};
