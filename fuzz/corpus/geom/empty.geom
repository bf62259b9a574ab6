GEOM 1
	nothing
1
{
0
0
indices
{
0
0
}
