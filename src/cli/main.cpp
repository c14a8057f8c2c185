// qxlaser-cli: batch tool over the same core as QXLASER.
//   qxlaser-cli dump FILE [--data-dir DIR]       print a .qxl or .wxz drawing as JSON
//   qxlaser-cli convert IN OUT [--data-dir DIR]  convert between .qxl and .wxz by extension
// Exit status: 0 done, 1 error, 2 the input was only partly read (output still produced).
#include "cli_commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    return qx::RunCli(args, std::cout, std::cerr);
}
