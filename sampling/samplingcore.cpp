/*
 * Defines the integer samplingcoreLinked in namespace helvora, initialized to 1.
 */
namespace helvora {
int samplingcoreLinked = 1;
}
