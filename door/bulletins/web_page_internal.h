// The web page's two texts as WriteWebStandings writes them, for the page's tests and benchmark.
#pragma once

#include "door/bulletins/web_page.h"

#include <string>

namespace door {

std::string RenderWebPage(const WebStandings& standings);
std::string RenderWebJson(const WebStandings& standings);

} // namespace door
