/*
 * Defines a single global int, videocoreLinked, set to 1.
 */
namespace helvora {
int videocoreLinked = 1;
}
