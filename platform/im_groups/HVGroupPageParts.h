#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ui {
class PopupPresenter;
class TextField;
class View;
}

// What the group profile's pages share. Main thread.

// Whether the device's system version (HVDevice::systemVersion) is 13 or
// later: the profile's table then has inset-grouped margins.
bool hv_groupSystemAtLeast13();

// Adds the page over host (as its top subview, with host's bounds) and runs
// a 0.33 s fade on host's layer.
void hv_showGroupOverlay(ui::View& host, const std::shared_ptr<ui::View>& page);

// The confirmation sheet docked to the bottom of host: an alert card of the
// given width with only its top corners curved, its title in white at 90 %,
// and two stacked buttons: confirm (system red) over cancel (system blue).
// Cancel closes the sheet; confirm runs the handler and leaves the sheet to
// it. The presenter slides the card in from the bottom of host.
std::shared_ptr<ui::PopupPresenter> hv_showGroupConfirmSheet(ui::View& host, double width, const std::string& title,
    const std::string& message, const std::string& confirm, const std::string& cancel,
    std::function<void(ui::PopupPresenter& sheet)> onConfirm);

// The search field of the group pages: rounded (radius 20 dp), white text on
// black at 90 %, the placeholder in light grey, the search key, the
// "chat_search" icon on the left and a spacer on the right, both always
// shown.
std::shared_ptr<ui::TextField> hv_groupSearchField(const std::string& placeholder);
