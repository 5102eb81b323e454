#include "platform/pay/HVPayPlug.h"

HVPayPlug& HVPayPlug::payPlug()
{
    static HVPayPlug plug;
    return plug;
}

void HVPayPlug::handleOpenURL(const std::string& url)
{
    m_handledURLs.push_back(url);
}
