/*
 * Reads money texts with strtod, which skips leading spaces and ignores trailing text.
 */
#include "platform/pay/HVPayMoney.h"

#include <cstdlib>

double hv_moneyValue(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}
