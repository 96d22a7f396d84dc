// A vertex shader that reads an input the plug-in's layout does not supply:
// NORMAL, where the layout has POSITION and TEXCOORD.

struct VertexInput
{
    float3 position : POSITION;
    float3 normal : NORMAL;
};

float4 main(VertexInput input) : SV_Position
{
    return float4(input.position + input.normal, 1.0f);
}
