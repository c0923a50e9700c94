// Keeps the writer library non-empty before its first writer lands.
namespace tools_detail {
int empty_anchor = 0;
}
