// Asio and Beast compiled once. The tree builds them in separate-compilation
// mode (BOOST_ASIO_SEPARATE_COMPILATION, BOOST_BEAST_SEPARATE_COMPILATION),
// so the sources that use them see only declarations of their non-template
// parts, whose definitions are here.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
