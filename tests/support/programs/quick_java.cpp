// A java that ends at once with code 0, whatever it is asked: the runtime of the tests that look at
// the steps around a launch rather than at a game.
int main() { return 0; }
