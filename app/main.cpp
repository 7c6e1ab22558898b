// racelot: the horse-racing door.
int main() { return 0; }
