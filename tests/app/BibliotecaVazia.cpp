// A library under the concentrator library's file name that exports no
// function at all: a wrong file copied beside the program.
namespace {

[[maybe_unused]] int Nada() {
    return 0;
}

}  // namespace
